# Tests of the main window and its logic.
tolvane_add_test(test_civ SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/core/test_civ.cpp LIBS tolvane_core LABELS tsan)
tolvane_add_test(test_rigcontrol SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/core/test_rigcontrol.cpp
  LIBS tolvane_core rigsim_lib LABELS tsan)
tolvane_add_test(test_window SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/core/test_window.cpp
  LIBS tolvane_core rigsim_lib LABELS tsan)
tolvane_add_test(test_faults SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/core/test_faults.cpp
  LIBS tolvane_core rigsim_lib LABELS tsan)
