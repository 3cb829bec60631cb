# The floors of the house and what each may use:
#
#   base      Qt Core/Gui only
#   ui        base
#   box       base
#   lcd       base, ui, box
#   bootlogo  base, ui, box (and the encoder's bit-rate rule, tools/common,
#             and its intra picture coder, tools/mpeg2enc's mpeg1_intracoder)
#   channels  base, ui, box
#   app       all of the above
#   tessel    base, ui
#   tools/*   tools/common only
#
# Each floor is one library. Its headers are reachable only through a
# folder of its own in the build tree that holds a link to the floor's
# sources and nothing else, and that folder is passed on only to the
# libraries that link the floor. So an include from a floor that a library
# may not use does not compile, instead of working by accident through the
# source root.
function(marlune_floor target folder)
    set(dir "${CMAKE_BINARY_DIR}/floors/${folder}")
    get_filename_component(parent "${dir}/${folder}" DIRECTORY)
    file(MAKE_DIRECTORY "${parent}")
    if(NOT EXISTS "${dir}/${folder}")
        file(CREATE_LINK "${CMAKE_SOURCE_DIR}/${folder}" "${dir}/${folder}" SYMBOLIC)
    endif()
    get_target_property(kind ${target} TYPE)
    if(kind STREQUAL "INTERFACE_LIBRARY")
        target_include_directories(${target} INTERFACE "${dir}")
    else()
        target_include_directories(${target} PUBLIC "${dir}")
    endif()
endfunction()
