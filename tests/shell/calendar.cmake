halvorin_test(shell_calendar_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/calendar_test.cpp
    LIBS halvorin_calendar halvorin_ui_testing)
