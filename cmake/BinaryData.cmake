# Embeds resource files into a static library as a C++ namespace of byte
# arrays, in the layout JUCE projects know as BinaryData: one data pointer and
# one size constant per resource, the lists of names and original file names,
# and lookups by name.
#
#   quelmora_add_binary_data(
#       TARGET     <library target to create>
#       NAMESPACE  <C++ namespace, e.g. BinaryData>
#       OUTPUT_DIR <folder for the generated BinaryData.h / BinaryData.cpp>
#       RESOURCES  <original file name> <path> [<original file name> <path> ...])
#
# Each resource is given as the file name it is listed under and the file its
# bytes come from, so that a file can be embedded under another name (the font
# comes from the system under the name "ancm.otf"). The resource's identifier is
# the original file name made into a C identifier: "ancm.otf" -> ancm_otf,
# "cohete_1.svg" -> cohete_1_svg. Resources keep the order given.
#
# The sources are generated at build time and again whenever a resource file,
# the resource list or the generator changes. The library links nothing but
# the standard library and is position independent, so it can go into the
# plug-in's shared module. Consumers include "BinaryData.h".
#
# QUELMORA_FONT_FILE names the typeface the editor embeds as "ancm.otf": TeX
# Gyre Heros Condensed Regular from Debian's fonts-texgyre package. It is never
# kept in the source tree.

include_guard(GLOBAL)

set(_QUELMORA_BINARY_DATA_GENERATOR "${CMAKE_CURRENT_LIST_DIR}/GenerateBinaryData.cmake")

find_file(QUELMORA_FONT_FILE
    NAMES texgyreheroscn-regular.otf
    PATHS /usr/share/texmf/fonts/opentype/public/tex-gyre
          /usr/share/fonts/opentype/tex-gyre
          /usr/share/fonts/opentype/texgyre
    NO_DEFAULT_PATH
    DOC "TeX Gyre Heros Condensed Regular (Debian package fonts-texgyre), embedded as ancm.otf")

function(quelmora_add_binary_data)
    cmake_parse_arguments(PARSE_ARGV 0 ARG "" "TARGET;NAMESPACE;OUTPUT_DIR" "RESOURCES")

    if(ARG_UNPARSED_ARGUMENTS)
        message(FATAL_ERROR "quelmora_add_binary_data: unexpected arguments: ${ARG_UNPARSED_ARGUMENTS}")
    endif()
    if(NOT ARG_TARGET)
        message(FATAL_ERROR "quelmora_add_binary_data: TARGET is required")
    endif()
    if(NOT ARG_NAMESPACE)
        set(ARG_NAMESPACE BinaryData)
    endif()
    if(NOT ARG_NAMESPACE MATCHES "^[A-Za-z_][A-Za-z0-9_]*$")
        message(FATAL_ERROR "quelmora_add_binary_data: '${ARG_NAMESPACE}' is not a valid namespace name")
    endif()
    if(NOT ARG_OUTPUT_DIR)
        set(ARG_OUTPUT_DIR "${CMAKE_CURRENT_BINARY_DIR}/${ARG_TARGET}")
    endif()
    get_filename_component(outDir "${ARG_OUTPUT_DIR}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_BINARY_DIR}")

    list(LENGTH ARG_RESOURCES count)
    math(EXPR odd "${count} % 2")
    if(count EQUAL 0 OR odd)
        message(FATAL_ERROR "quelmora_add_binary_data: RESOURCES takes pairs of <original file name> <path>")
    endif()

    set(names)
    set(originals)
    set(files)
    math(EXPR last "${count} - 1")
    foreach(i RANGE 0 ${last} 2)
        math(EXPR j "${i} + 1")
        list(GET ARG_RESOURCES ${i} original)
        list(GET ARG_RESOURCES ${j} path)
        if(path)
            get_filename_component(path "${path}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
        endif()
        if(NOT EXISTS "${path}" OR IS_DIRECTORY "${path}")
            message(FATAL_ERROR "quelmora_add_binary_data: resource file not found for ${original}: ${path}"
                                " (the font comes from Debian's fonts-texgyre: apt-get install fonts-texgyre)")
        endif()
        if(original MATCHES "[\"\\\\]" OR original MATCHES "[^ -~]")
            message(FATAL_ERROR "quelmora_add_binary_data: original file name must be printable ASCII without quotes or backslashes: ${original}")
        endif()
        string(MAKE_C_IDENTIFIER "${original}" name)
        if(name IN_LIST names)
            message(FATAL_ERROR "quelmora_add_binary_data: two resources are both named ${name}")
        endif()
        list(APPEND names "${name}")
        list(APPEND originals "${original}")
        list(APPEND files "${path}")
    endforeach()

    # The resource list travels to the build-time generator in a small script,
    # rewritten only when the list changes, so that an unrelated re-configure
    # does not regenerate the sources.
    set(manifest "${outDir}/BinaryDataManifest.cmake")
    set(content "set(BD_NAMESPACE [==[${ARG_NAMESPACE}]==])\n")
    string(APPEND content "set(BD_NAMES [==[${names}]==])\n")
    string(APPEND content "set(BD_ORIGINALS [==[${originals}]==])\n")
    string(APPEND content "set(BD_FILES [==[${files}]==])\n")
    set(previous "")
    if(EXISTS "${manifest}")
        file(READ "${manifest}" previous)
    endif()
    if(NOT previous STREQUAL content)
        file(WRITE "${manifest}" "${content}")
    endif()

    set(header "${outDir}/BinaryData.h")
    set(source "${outDir}/BinaryData.cpp")
    add_custom_command(
        OUTPUT "${header}" "${source}"
        COMMAND "${CMAKE_COMMAND}" "-DMANIFEST=${manifest}" "-DOUTPUT_DIR=${outDir}"
                -P "${_QUELMORA_BINARY_DATA_GENERATOR}"
        DEPENDS ${files} "${manifest}" "${_QUELMORA_BINARY_DATA_GENERATOR}"
        COMMENT "Generating ${ARG_NAMESPACE} sources for ${ARG_TARGET}"
        VERBATIM)

    add_library(${ARG_TARGET} STATIC "${header}" "${source}")
    target_include_directories(${ARG_TARGET} PUBLIC "${outDir}")
    target_compile_features(${ARG_TARGET} PUBLIC cxx_std_17)
    set_target_properties(${ARG_TARGET} PROPERTIES POSITION_INDEPENDENT_CODE ON)
endfunction()
