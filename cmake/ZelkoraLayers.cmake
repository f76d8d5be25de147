# The layers of the station's libraries, lowest first (docs/architecture.md draws them). A library
# links only libraries of layers below its own: never one above (a floor resting on the one over
# it) and never one beside it in its own layer (features stay apart and are composed above
# them). The layers up to `features` are window-free: they do not link Qt Widgets, so that the
# logic runs and is tested without a display.
set(ZELKORA_LAYERS
    base        # zelkora_util: text files, sorting, file copies, errors
    devices     # the device interfaces: clock, camera, scanner, sound, prompter
    foundation  # log, station folder, messages, program state, common dialogs
    settings    # the settings model and stores
    data        # the database
    services    # printing through CUPS, picture capture
    documents   # the badge and the summary reports
    features    # check-in, check-out, cards, report criteria, data maintenance, home screen rules
    widgets     # window helpers, the widget libraries, the device back ends with windows
    toolkit     # what every window uses: the window kit, the report preview, printer lists
    windows     # the feature windows
    home        # the home screen, which opens the windows
    program)    # start-up
set(ZELKORA_WINDOW_FREE_LAYERS base devices foundation settings data services documents features)

# zelkora_set_layer(<target> <layer>): places a library in a layer, for zelkora_check_layers().
function(zelkora_set_layer target layer)
    if(NOT layer IN_LIST ZELKORA_LAYERS)
        message(FATAL_ERROR "${target}: unknown layer '${layer}'; the layers are: ${ZELKORA_LAYERS}")
    endif()
    set_property(TARGET ${target} PROPERTY ZELKORA_LAYER ${layer})
    set_property(GLOBAL APPEND PROPERTY ZELKORA_LAYERED_TARGETS ${target})
endfunction()

# zelkora_check_layers(): fails the configuration, naming every offending link, when a library
# links one of a layer above or beside its own, or when a window-free library links Qt Widgets.
function(zelkora_check_layers)
    get_property(targets GLOBAL PROPERTY ZELKORA_LAYERED_TARGETS)
    set(problems "")
    foreach(target IN LISTS targets)
        get_target_property(layer ${target} ZELKORA_LAYER)
        list(FIND ZELKORA_LAYERS ${layer} rank)
        # Public links appear in both lists; private ones of a static library appear in the
        # interface as $<LINK_ONLY:...>.
        set(links "")
        foreach(property LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
            get_target_property(value ${target} ${property})
            if(value)
                list(APPEND links ${value})
            endif()
        endforeach()
        list(TRANSFORM links REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1")
        list(REMOVE_DUPLICATES links)
        foreach(link IN LISTS links)
            if(link STREQUAL "Qt6::Widgets" AND layer IN_LIST ZELKORA_WINDOW_FREE_LAYERS)
                string(APPEND problems
                       "\n  ${target} (${layer}) links Qt6::Widgets, but its layer is window-free")
                continue()
            endif()
            if(NOT TARGET ${link} OR link STREQUAL target)
                continue()
            endif()
            get_target_property(other ${link} ZELKORA_LAYER)
            if(NOT other)
                continue()
            endif()
            list(FIND ZELKORA_LAYERS ${other} otherRank)
            if(otherRank GREATER rank)
                string(APPEND problems
                       "\n  ${target} (${layer}) links ${link} (${other}), a layer above its own")
            elseif(otherRank EQUAL rank)
                string(APPEND problems
                       "\n  ${target} (${layer}) links ${link}, beside it in the same layer")
            endif()
        endforeach()
    endforeach()
    if(problems)
        message(FATAL_ERROR "The libraries break the layer order:${problems}\n"
                            "A library links only layers below its own (docs/architecture.md).")
    endif()
endfunction()

# zelkora_write_layer_map(<file>): writes each layered library's source folder, name, layer and
# rank, one "folder|library|layer|rank" line each, for the include check (ZelkoraIncludes.cmake),
# which runs as a test because it reads every source file.
function(zelkora_write_layer_map file)
    get_property(targets GLOBAL PROPERTY ZELKORA_LAYERED_TARGETS)
    set(lines "")
    foreach(target IN LISTS targets)
        get_target_property(layer ${target} ZELKORA_LAYER)
        get_target_property(folder ${target} SOURCE_DIR)
        list(FIND ZELKORA_LAYERS ${layer} rank)
        string(APPEND lines "${folder}|${target}|${layer}|${rank}\n")
    endforeach()
    file(WRITE ${file} "${lines}")
endfunction()
