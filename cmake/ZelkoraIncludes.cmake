# The include check: the link check (ZelkoraLayers.cmake) sees which libraries a library links,
# but a header can be reached without a link (an inline function, a constant, a template), so
# this reads the sources themselves. Each library has a folder of its own; a library's source
# files may include headers of its own folder and of libraries in layers below its own, never of
# one above or beside it. Headers of folders without a library (generated files, the controls'
# shared common/) are not judged.

# zelkora_check_includes(<map file> <source root>): fails, naming every offending include, when a
# folder holds two libraries or a library includes a header of a layer above or beside its own.
# The map is what zelkora_write_layer_map() wrote; includes are "<folder>/<header>" below the
# source root.
function(zelkora_check_includes map root)
    file(STRINGS ${map} entries)
    set(problems "")
    set(folders "")
    foreach(entry IN LISTS entries)
        string(REPLACE "|" ";" fields "${entry}")
        list(GET fields 0 folder)
        list(GET fields 1 target)
        cmake_path(NORMAL_PATH folder)
        string(MD5 key "${folder}")
        if(DEFINED owner_${key})
            cmake_path(RELATIVE_PATH folder BASE_DIRECTORY ${root} OUTPUT_VARIABLE shown)
            string(APPEND problems
                   "\n  ${shown} holds two libraries, ${owner_${key}} and ${target}")
            continue()
        endif()
        set(owner_${key} ${target})
        list(GET fields 2 layer_${target})
        list(GET fields 3 rank_${target})
        list(APPEND folders ${folder})
    endforeach()

    foreach(folder IN LISTS folders)
        string(MD5 key "${folder}")
        set(target ${owner_${key}})
        file(GLOB sources LIST_DIRECTORIES false ${folder}/*.h ${folder}/*.cpp)
        foreach(source IN LISTS sources)
            file(STRINGS ${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
            foreach(line IN LISTS includes)
                string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*$" "\\1" header "${line}")
                set(path ${root}/${header})
                if(NOT EXISTS ${path})
                    continue() # generated (moc_*.cpp) or not below the source root
                endif()
                cmake_path(GET path PARENT_PATH other)
                cmake_path(NORMAL_PATH other)
                string(MD5 otherKey "${other}")
                if(NOT DEFINED owner_${otherKey} OR owner_${otherKey} STREQUAL target)
                    continue()
                endif()
                set(used ${owner_${otherKey}})
                cmake_path(RELATIVE_PATH source BASE_DIRECTORY ${root} OUTPUT_VARIABLE shown)
                if(rank_${used} GREATER rank_${target})
                    string(APPEND problems "\n  ${shown} (${target}, ${layer_${target}}) includes "
                           "${header} of ${used} (${layer_${used}}), a layer above its own")
                elseif(rank_${used} EQUAL rank_${target})
                    string(APPEND problems "\n  ${shown} (${target}, ${layer_${target}}) includes "
                           "${header} of ${used}, beside it in the same layer")
                endif()
            endforeach()
        endforeach()
    endforeach()
    if(problems)
        message(FATAL_ERROR "The sources break the layer order:${problems}\n"
                            "A library includes only its own headers and those of layers below "
                            "its own (docs/architecture.md).")
    endif()
    list(LENGTH folders count)
    message(STATUS "Includes of ${count} libraries respect the layers")
endfunction()

# Run as a script: cmake -DMAP=<file> -DSOURCE_ROOT=<folder> -P ZelkoraIncludes.cmake
if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
    zelkora_check_includes(${MAP} ${SOURCE_ROOT})
endif()
