target_sources(sorrel_tests PRIVATE
  host/console_test.cpp
  host/cvars_test.cpp
  host/files_test.cpp
  host/log_test.cpp
  host/messages_test.cpp
  host/msglog_test.cpp
  host/random_test.cpp
  host/service_commands_test.cpp)
