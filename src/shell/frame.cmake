# The procedure registry: its own library, so that every module can register its
# procedures and the gates can start them without linking the whole shell.
halvorin_library(halvorin_procedures
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/procedures.cpp
    LIBS halvorin_classlib halvorin_runtime)
target_link_libraries(halvorin_shell PUBLIC halvorin_procedures)
