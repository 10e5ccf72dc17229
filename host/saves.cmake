target_sources(sorrel_hostlib PRIVATE saves.cpp saved_game.cpp transitions.cpp)
