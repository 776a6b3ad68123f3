# Fails when a source file includes from a room above its own, or lies loose
# in a folder that is split into rooms. The rooms, from the base up (rooms
# of one rank may not include each other):
#   dsp/settings -> dsp/core -> dsp/lanes, dsp/sequencing
#   -> dsp/oscillators, dsp/filters -> dsp/synth -> dsp/brass, dsp/strings
#   -> effects -> presets, analysis -> engine
#   -> ui/widgets -> ui/fxrack, ui/performance -> ui/editor
set(rooms
    dsp/settings 0
    dsp/core 1
    dsp/lanes 2
    dsp/sequencing 2
    dsp/oscillators 3
    dsp/filters 3
    dsp/synth 4
    dsp/brass 5
    dsp/strings 5
    effects 10
    presets 20
    analysis 20
    engine 30
    ui/widgets 40
    ui/fxrack 41
    ui/performance 41
    ui/editor 42)
# Folders whose every file belongs to one of their rooms.
set(split_folders dsp ui)

set(room_names "")
list(LENGTH rooms count)
math(EXPR last "${count} - 1")
foreach(i RANGE 0 ${last} 2)
    math(EXPR j "${i} + 1")
    list(GET rooms ${i} name)
    list(GET rooms ${j} rank)
    list(APPEND room_names ${name})
    string(REPLACE "/" "_" key "${name}")
    set(rank_${key} ${rank})
endforeach()

# The room a path (relative to the source folder) lies in, or "" for none.
function(room_of path out)
    set(found "")
    foreach(name IN LISTS room_names)
        string(LENGTH "${name}/" n)
        string(SUBSTRING "${path}" 0 ${n} head)
        if(head STREQUAL "${name}/")
            set(found "${name}")
        endif()
    endforeach()
    set(${out} "${found}" PARENT_SCOPE)
endfunction()

set(failures "")
foreach(folder IN LISTS split_folders)
    file(GLOB loose LIST_DIRECTORIES false "${SOURCE_DIR}/${folder}/*.h" "${SOURCE_DIR}/${folder}/*.cpp")
    foreach(source IN LISTS loose)
        file(RELATIVE_PATH where "${SOURCE_DIR}" "${source}")
        string(APPEND failures "  ${where}: not in a room of ${folder}/\n")
    endforeach()
endforeach()

foreach(name IN LISTS room_names)
    string(REPLACE "/" "_" key "${name}")
    file(GLOB_RECURSE sources "${SOURCE_DIR}/${name}/*.h" "${SOURCE_DIR}/${name}/*.cpp")
    foreach(source IN LISTS sources)
        file(RELATIVE_PATH where "${SOURCE_DIR}" "${source}")
        room_of("${where}" own)
        string(REPLACE "/" "_" own_key "${own}")
        file(STRINGS "${source}" includes REGEX "^#include \"[a-z]+/")
        foreach(line IN LISTS includes)
            string(REGEX REPLACE "^#include \"([^\"]+)\".*" "\\1" target "${line}")
            room_of("${target}" room)
            if(room STREQUAL "")
                string(REGEX REPLACE "/.*" "" top "${target}")
                if(top IN_LIST split_folders)
                    string(APPEND failures "  ${where}: ${line} (no such room)\n")
                endif()
            elseif(NOT room STREQUAL own)
                string(REPLACE "/" "_" room_key "${room}")
                if(NOT rank_${room_key} LESS rank_${own_key})
                    string(APPEND failures "  ${where}: ${line}\n")
                endif()
            endif()
        endforeach()
    endforeach()
endforeach()

if(failures)
    message(FATAL_ERROR "Includes from a room at or above the includer's own:\n${failures}")
endif()
