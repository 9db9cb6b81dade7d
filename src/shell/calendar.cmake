# The pop-up calendar: its own library, so that the forms that open it need nothing else of
# the shell.
halvorin_library(halvorin_calendar
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/calendar.cpp
    LIBS halvorin_ui halvorin_format halvorin_runtime)
