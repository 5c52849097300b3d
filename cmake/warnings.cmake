# Warnings for our own targets only, attached through an interface target.
add_library(velta_warnings INTERFACE)
target_compile_options(velta_warnings INTERFACE
    -Wall -Wextra -Wpedantic
    -Wshadow                 # a local that hides another is a bug waiting to happen
    -Wnon-virtual-dtor       # polymorphic deletion through a base pointer
    -Woverloaded-virtual     # an overload that hides a virtual
    -Wcast-align
    -Wunused
    -Wnull-dereference
    -Wimplicit-fallthrough
    -Wformat=2
    -Wconversion             # a value that silently changes on the way into a narrower type
    -Wsign-conversion        # ... or into one of the other signedness
    -Wold-style-cast)        # casts that say what they do
# GCC 12 at -O2 reports impossible overlaps and null pointers inside inlined std::string
# and std::vector code (its own known false positives); the Debug build keeps both checks.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(velta_warnings INTERFACE
        $<$<NOT:$<CONFIG:Debug>>:-Wno-restrict -Wno-null-dereference>)
endif()
if(VELTA_WERROR)
    target_compile_options(velta_warnings INTERFACE -Werror)
endif()
