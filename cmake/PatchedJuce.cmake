# Four of JUCE 7.0.5's sources are compiled from patched copies made in the build
# folder; JUCE's installed files stay as they are. Each copy takes the place of
# the module source that includes it in the module target's interface sources,
# so every target that links the module (the plug-in's library, the test host,
# the benchmarks' reference plug-in) compiles the patched one.
#
# The VST3 wrapper. On Linux it unregisters the editor's event handler from the
# run loop it finds through the view's current IPlugFrame. A host that calls
# setFrame (nullptr) before removed() (the VST3 SDK's own editorhost does) leaves
# the handler registered, and crashes when it releases it after unloading the
# module. The patch remembers the run loop the handler was registered with and
# unregisters from that one. The wrapper also registers its one handler once for
# each of JUCE's file descriptors but unregistered it with a single call; that
# host drops one descriptor per call, so the others stayed registered. The patch
# unregisters once per registration.
#
# The message manager's lock. A thread that gains it can return, release it and
# destroy it while the message thread is still signalling its event, and a lock
# built later in the same place then waits forever (a host thread destroying an
# instance takes this lock in the VST3 wrapper). The patch has the gaining thread
# wait until the message thread is done with the lock.
#
# The Linux window's repaint. It clears its image under every region before
# painting it, though an opaque component (a plug-in's editor window is one)
# paints over every pixel: at 30 frames a second that clear cost about as much
# as painting the editor's widgets. The patch clears only under a component that
# is not opaque, as JUCE's Windows window does.
#
# The Linux window's blanks. A timer at the display's rate drives all of a
# window's painting, and each blank woke JUCE's timer thread, which posted a
# message to the message thread and waited until it was taken. The patch takes
# the blanks from a timerfd that the message thread's event loop watches, as
# it watches the display's connection (a plug-in's fds go to the host's run
# loop), and falls back to the timer where no timerfd can be made. It caps the
# blanks at 60 Hz: on a display that reports no refresh rate
# (Xvfb, some remote desktops) JUCE takes 100 Hz, and faster displays give their
# own. It also lets a window rest: with nothing to paint and no one following its
# blanks, they slow to 5 a second until a repaint brings them back. And it sends
# each paint to the X server at once: JUCE left it in Xlib's buffer until the
# next blank flushed it, and a window skips its paint while the last one is
# unfinished, so a repaint on every blank painted on every other one.
#
# The Linux home folder. JUCE makes it from $HOME (else the account's entry)
# without checking the bytes, and a string made from bytes that are not UTF-8 is
# sized by decoding and filled by copying, past its end. JUCE's font list asks
# for it ("~/.local/share/fonts") as the editor makes its first typeface. The
# patch takes a path that is not UTF-8 as unset.

set(patched_juce_dir "${CMAKE_CURRENT_BINARY_DIR}/patched-juce")

# Writes a patched copy of a file under JUCE's modules to OUTPUT.
function(trellum_patch_juce_file modules_path relative_path patch output)
    add_custom_command(
        OUTPUT "${output}"
        COMMAND ${CMAKE_COMMAND} -DSOURCE=${modules_path}/${relative_path} -DPATCH=${patch}
                -DOUTPUT=${output} -P "${PROJECT_SOURCE_DIR}/cmake/ApplySourcePatch.cmake"
        DEPENDS "${modules_path}/${relative_path}" "${patch}" "${PROJECT_SOURCE_DIR}/cmake/ApplySourcePatch.cmake"
        COMMENT "Patching JUCE's ${relative_path}"
        VERBATIM)
endfunction()

# Puts REPLACEMENT in place of the module source ORIGINAL among TARGET's interface sources.
function(trellum_replace_juce_source target original replacement)
    get_target_property(sources ${target} INTERFACE_SOURCES)
    list(FIND sources "${original}" index)
    if(index EQUAL -1)
        message(FATAL_ERROR "JUCE's ${original} was not found among ${target}'s sources")
    endif()
    list(REMOVE_AT sources ${index})
    list(APPEND sources "${replacement}")
    set_target_properties(${target} PROPERTIES INTERFACE_SOURCES "${sources}")
endfunction()

# The wrapper is an interface source of juce_audio_plugin_client_VST3, which only
# VST3 targets link. It includes its neighbours by relative path ("../utility/..."),
# so the wrapper's own folder goes on their include path.
get_target_property(juce_client_path juce::juce_audio_plugin_client INTERFACE_JUCE_MODULE_PATH)
set(patched_vst3_wrapper "${patched_juce_dir}/juce_VST3_Wrapper.cpp")
trellum_patch_juce_file("${juce_client_path}" juce_audio_plugin_client/VST3/juce_VST3_Wrapper.cpp
    "${PROJECT_SOURCE_DIR}/cmake/patches/juce-vst3-wrapper-run-loop.patch" "${patched_vst3_wrapper}")
trellum_replace_juce_source(juce_audio_plugin_client_VST3
    "${juce_client_path}/juce_audio_plugin_client/juce_audio_plugin_client_VST3.cpp" "${patched_vst3_wrapper}")
target_include_directories(juce_audio_plugin_client_VST3 INTERFACE "${juce_client_path}/juce_audio_plugin_client/VST3")

# Patches RELATIVE_PATH, a file that MODULE's one source includes. An unchanged
# copy of the module's source beside the patched file includes the patched one
# first; the module's folder on the include path finds the rest of its sources.
function(trellum_patch_juce_module_file module relative_path patch)
    get_target_property(module_path juce::${module} INTERFACE_JUCE_MODULE_PATH)
    set(patched_module_dir "${patched_juce_dir}/${module}")
    trellum_patch_juce_file("${module_path}" ${module}/${relative_path} "${patch}" "${patched_module_dir}/${relative_path}")
    add_custom_command(
        OUTPUT "${patched_module_dir}/${module}.cpp"
        COMMAND ${CMAKE_COMMAND} -E copy "${module_path}/${module}/${module}.cpp" "${patched_module_dir}/${module}.cpp"
        DEPENDS "${module_path}/${module}/${module}.cpp" "${patched_module_dir}/${relative_path}"
        VERBATIM)
    trellum_replace_juce_source(${module} "${module_path}/${module}/${module}.cpp" "${patched_module_dir}/${module}.cpp")
    target_include_directories(${module} INTERFACE "${module_path}/${module}")
endfunction()

# The message manager's lock, in messages/juce_MessageManager.cpp.
trellum_patch_juce_module_file(juce_events messages/juce_MessageManager.cpp
    "${PROJECT_SOURCE_DIR}/cmake/patches/juce-message-manager-lock.patch")

# The Linux window's repaint, in native/juce_linux_Windowing.cpp.
trellum_patch_juce_module_file(juce_gui_basics native/juce_linux_Windowing.cpp
    "${PROJECT_SOURCE_DIR}/cmake/patches/juce-linux-window.patch")

# The Linux home folder, in native/juce_linux_Files.cpp.
trellum_patch_juce_module_file(juce_core native/juce_linux_Files.cpp
    "${PROJECT_SOURCE_DIR}/cmake/patches/juce-linux-home-folder.patch")
