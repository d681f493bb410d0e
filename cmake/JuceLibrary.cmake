# Builds the JUCE modules the project needs as static libraries, straight from
# the module sources (JUCE's own CMake helpers need juceaide, which we do not
# build). Debian's module package carries no bundled zlib, libpng, libjpeg,
# FLAC or Ogg Vorbis, so the system's libraries are linked instead.

find_package(PkgConfig REQUIRED)
pkg_check_modules(QUELMORA_SYS REQUIRED IMPORTED_TARGET
  freetype2 fontconfig zlib libpng flac vorbis vorbisenc vorbisfile ogg)
find_package(JPEG REQUIRED)
find_package(Threads REQUIRED)

set(QUELMORA_JUCE_MODULES
  juce_core juce_events juce_data_structures juce_graphics juce_gui_basics
  juce_gui_extra juce_audio_basics juce_audio_formats juce_audio_processors)
set(QUELMORA_JUCE_AVAILABLE ${QUELMORA_JUCE_MODULES} juce_audio_plugin_client)

# The identity the VST3 client derives the factory, classes and buses from.
set(QUELMORA_PLUGIN_DEFINITIONS
  JucePlugin_Build_VST3=1
  JucePlugin_Build_VST=0
  JucePlugin_Build_AU=0
  JucePlugin_Build_AUv3=0
  JucePlugin_Build_AAX=0
  JucePlugin_Build_Standalone=0
  JucePlugin_Build_Unity=0
  JucePlugin_Build_LV2=0
  JucePlugin_Enable_IAA=0
  JucePlugin_Enable_ARA=0
  JucePlugin_Name="Quelmora Pro"
  JucePlugin_Desc="Quelmora Pro"
  JucePlugin_Manufacturer="Dolvane"
  JucePlugin_ManufacturerWebsite=""
  JucePlugin_ManufacturerEmail=""
  JucePlugin_ManufacturerCode=0x4d616e75
  JucePlugin_PluginCode=0x516d7072
  JucePlugin_IsSynth=0
  JucePlugin_WantsMidiInput=1
  JucePlugin_ProducesMidiOutput=1
  JucePlugin_IsMidiEffect=1
  JucePlugin_EditorRequiresKeyboardFocus=0
  JucePlugin_Version=0.0.1
  JucePlugin_VersionCode=0x1
  JucePlugin_VersionString="0.0.1"
  JucePlugin_VSTUniqueID=JucePlugin_PluginCode
  JucePlugin_VSTCategory=kPlugCategEffect
  JucePlugin_Vst3Category="Fx"
  JucePlugin_AUMainType=0
  JucePlugin_AUSubType=JucePlugin_PluginCode
  JucePlugin_AUExportPrefix=QuelmoraProAU
  JucePlugin_AUExportPrefixQuoted="QuelmoraProAU"
  JucePlugin_AUManufacturerCode=JucePlugin_ManufacturerCode
  JucePlugin_CFBundleIdentifier=com.dolvane.quelmorapro
  JucePlugin_AAXIdentifier=com.dolvane.quelmorapro
  JucePlugin_AAXManufacturerCode=JucePlugin_ManufacturerCode
  JucePlugin_AAXProductId=JucePlugin_PluginCode
  JucePlugin_AAXCategory=0
  JucePlugin_AAXDisableBypass=0
  JucePlugin_AAXDisableMultiMono=0
  JucePlugin_VSTNumMidiInputs=16
  JucePlugin_VSTNumMidiOutputs=16
  JucePlugin_ARAFactoryID="com.dolvane.quelmorapro.arafactory.0.0.1"
  JucePlugin_ARADocumentArchiveID="com.dolvane.quelmorapro.aradocumentarchive.1"
  JucePlugin_ARACompatibleArchiveIDs=""
  JucePlugin_ARAContentTypes=0
  JucePlugin_ARATransformationFlags=0
  JucePlugin_LV2URI="urn:dolvane:quelmorapro")

set(QUELMORA_JUCE_COMMON_DEFINITIONS
  JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1
  JUCE_USE_CURL=0
  JUCE_WEB_BROWSER=0
  JUCE_LOAD_CURL_SYMBOLS_LAZILY=0
  JUCE_VST3_CAN_REPLACE_VST2=0
  JUCE_INCLUDE_ZLIB_CODE=0
  JUCE_INCLUDE_PNGLIB_CODE=0
  JUCE_INCLUDE_JPEGLIB_CODE=0
  JUCE_INCLUDE_FLAC_CODE=0
  JUCE_INCLUDE_OGGVORBIS_CODE=0
  JUCE_USE_MP3AUDIOFORMAT=0
  JUCE_USE_LAME_AUDIO_FORMAT=0
  JUCE_PLUGINHOST_AU=0
  JUCE_PLUGINHOST_LADSPA=0
  JUCE_PLUGINHOST_LV2=0
  JUCE_PLUGINHOST_VST=0
  JUCE_STRICT_REFCOUNTEDPOINTER=1
  $<$<CONFIG:Debug>:DEBUG=1>
  $<$<CONFIG:Debug>:_DEBUG=1>
  $<$<NOT:$<CONFIG:Debug>>:NDEBUG=1>)

foreach(m IN LISTS QUELMORA_JUCE_AVAILABLE)
  list(APPEND QUELMORA_JUCE_COMMON_DEFINITIONS JUCE_MODULE_AVAILABLE_${m}=1)
endforeach()

# quelmora_add_juce(<target> PLUGIN|HOST)
#   PLUGIN: the modules as the plug-in uses them (plug-in identity defined).
#   HOST:   the same modules with VST3 hosting on, for tests that load the
#           built bundle the way a host does.
function(quelmora_add_juce target kind)
  set(sources)
  foreach(m IN LISTS QUELMORA_JUCE_MODULES)
    file(GLOB module_sources "${JUCE_MODULES_DIR}/${m}/${m}*.cpp" "${JUCE_MODULES_DIR}/${m}/${m}*.c")
    list(APPEND sources ${module_sources})
  endforeach()
  # ARA and LV2 support files are not used; VST3 hosting needs the SDK pieces
  # juce_audio_processors.cpp pulls in itself.
  list(FILTER sources EXCLUDE REGEX "juce_audio_processors_(ara|lv2_libs)\\.cpp$")

  add_library(${target} STATIC ${sources})
  # ThreadSanitizer registers every atexit() handler as the main program's, so
  # HarfBuzz's clean-up handlers would still run at exit after the bundle that
  # holds them was unloaded, crashing whatever loaded it (the module-info tool
  # first). Under it HarfBuzz leaves its few static tables to the exit.
  if(QUELMORA_SANITIZER STREQUAL "thread")
    set_source_files_properties("${JUCE_MODULES_DIR}/juce_graphics/juce_graphics_Harfbuzz.cpp"
      TARGET_DIRECTORY ${target} PROPERTIES COMPILE_DEFINITIONS HB_NO_ATEXIT)
  endif()
  target_include_directories(${target} SYSTEM PUBLIC
    "${JUCE_MODULES_DIR}"
    "${JUCE_MODULES_DIR}/juce_audio_processors/format_types/VST3_SDK")
  target_compile_definitions(${target} PUBLIC ${QUELMORA_JUCE_COMMON_DEFINITIONS})
  if(kind STREQUAL "HOST")
    target_compile_definitions(${target} PUBLIC JUCE_PLUGINHOST_VST3=1 JUCE_STANDALONE_APPLICATION=1)
  else()
    target_compile_definitions(${target} PUBLIC JUCE_PLUGINHOST_VST3=0 JUCE_STANDALONE_APPLICATION=0
      ${QUELMORA_PLUGIN_DEFINITIONS})
  endif()
  target_compile_options(${target} PRIVATE -w)
  set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  target_link_libraries(${target} PUBLIC
    PkgConfig::QUELMORA_SYS JPEG::JPEG Threads::Threads ${CMAKE_DL_LIBS} rt)
endfunction()
