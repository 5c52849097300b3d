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
    -Wformat=2)
if(VELTA_WERROR)
    target_compile_options(velta_warnings INTERFACE -Werror)
endif()
