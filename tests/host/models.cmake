# Models: studio model files, sprites, bones, attachments and hit groups.
target_sources(sorrel_tests PRIVATE host/models_test.cpp)
