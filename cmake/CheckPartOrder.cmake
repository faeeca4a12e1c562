# Fails when a source of a plug-in part includes a header of a part above it.
#
#   cmake -DROOT=<source tree> -DPARTS=<name>=<folder>;... -P CheckPartOrder.cmake
#
# PARTS lists the parts lowest first, each with its folder under ROOT. A part
# owns the files of its folder and of the folder's blocks/; a part may include
# its own headers and those of the parts before it. An include of a file that
# no part owns fails too, so that a new folder joins the order before use.
cmake_minimum_required(VERSION 3.25)

if(NOT ROOT OR NOT PARTS)
    message(FATAL_ERROR "usage: cmake -DROOT=<dir> -DPARTS=<name>=<folder>;... -P ${CMAKE_CURRENT_LIST_FILE}")
endif()

set(names)
set(folders)
foreach(entry IN LISTS PARTS)
    string(REPLACE "=" ";" pair "${entry}")
    list(GET pair 0 name)
    list(GET pair 1 folder)
    list(APPEND names ${name})
    list(APPEND folders ${folder})
endforeach()
list(LENGTH names count)
math(EXPR last "${count} - 1")

# Index of the part that owns the file at path (relative to ROOT), or -1.
function(part_of path out)
    get_filename_component(dir "${path}" DIRECTORY)
    get_filename_component(leaf "${dir}" NAME)
    if(leaf STREQUAL "blocks")
        get_filename_component(dir "${dir}" DIRECTORY)
    endif()
    list(FIND folders "${dir}" index)
    set(${out} ${index} PARENT_SCOPE)
endfunction()

set(faults)
foreach(index RANGE ${last})
    list(GET names ${index} name)
    list(GET folders ${index} folder)
    file(GLOB sources ${ROOT}/${folder}/*.h ${ROOT}/${folder}/*.cpp
         ${ROOT}/${folder}/blocks/*.h ${ROOT}/${folder}/blocks/*.cpp)
    foreach(source IN LISTS sources)
        file(STRINGS "${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]plugin/")
        foreach(line IN LISTS includes)
            string(REGEX REPLACE "^[^\"<]*[\"<]([^\">]*)[\">].*$" "\\1" included "${line}")
            part_of("${included}" owner)
            file(RELATIVE_PATH shown "${ROOT}" "${source}")
            if(owner EQUAL -1)
                list(APPEND faults "${shown} (${name}) includes ${included}, which belongs to no part")
            elseif(owner GREATER index)
                list(GET names ${owner} above)
                list(APPEND faults "${shown} (${name}) includes ${included} of ${above}, above it")
            endif()
        endforeach()
    endforeach()
endforeach()

if(faults)
    list(JOIN faults "\n  " text)
    message(FATAL_ERROR "Includes against the order of the plug-in's parts "
                        "(${PARTS}):\n  ${text}\n"
                        "Turn the call around (see DESIGN.md, \"Parts of the plug-in\").")
endif()
