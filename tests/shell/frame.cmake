halvorin_test(shell_frame_procedures_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/frame_procedures_test.cpp
    LIBS halvorin_procedures halvorin_ui_testing)
halvorin_test(shell_frame_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/frame_test.cpp
    LIBS halvorin_shell halvorin_ui_testing)
