# Layers: static libraries that may use only the layers below them.
#
# tv_layer(NAME FOLDERS dir... [USES layer...] [PLATFORM])
#   A static library of the .cpp files of FOLDERS (each folder by itself, not
#   its subfolders). Its sources see, through an include view of their own
#   (build/views/NAME, one link per header), the headers of FOLDERS and of every
#   layer that USES names, directly or through those layers; no other folder of
#   the tree is on its include path, so including a header of a layer above
#   does not compile. PLATFORM: the layer calls the platform interface, which
#   the program's platform layer serves (the TV_PLATFORM_LAYER property of the
#   program, or of a layer check, names it).
#
# tv_program(NAME ENTRY file PLATFORM layer)
#   A program: its entry, the driver and everything below it, and its platform
#   layer. The entry also sees the platform layer's headers.
#
# tv_layer_checks(layer...)
#   For each layer, a link of the whole layer with only the layers it names (and
#   a platform layer): a call into a layer it does not name is an undefined
#   symbol there. Built with the tests.

set(TV_VIEWS ${CMAKE_BINARY_DIR}/views)

# The headers of folders, linked into the view dir under their own paths.
function(tv_make_view view_dir)
  file(REMOVE_RECURSE ${view_dir})
  foreach(folder ${ARGN})
    file(GLOB headers CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.h)
    foreach(h ${headers})
      get_filename_component(hname ${h} NAME)
      file(MAKE_DIRECTORY ${view_dir}/${folder})
      file(CREATE_LINK ${h} ${view_dir}/${folder}/${hname} SYMBOLIC)
    endforeach()
  endforeach()
endfunction()

function(tv_layer name)
  cmake_parse_arguments(L "PLATFORM" "" "FOLDERS;USES" ${ARGN})
  set(srcs)
  foreach(folder ${L_FOLDERS})
    file(GLOB s CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.cpp)
    list(APPEND srcs ${s})
  endforeach()
  set(visible ${L_FOLDERS})
  foreach(used ${L_USES})
    get_property(below GLOBAL PROPERTY TV_FOLDERS_${used})
    list(APPEND visible ${below})
  endforeach()
  list(REMOVE_DUPLICATES visible)
  set_property(GLOBAL PROPERTY TV_FOLDERS_${name} ${visible})
  set_property(GLOBAL PROPERTY TV_USES_${name} ${L_USES})
  set(needs_platform ${L_PLATFORM})
  foreach(used ${L_USES})
    get_property(below_needs GLOBAL PROPERTY TV_NEEDS_PLATFORM_${used})
    if(below_needs)
      set(needs_platform ON)
    endif()
  endforeach()
  set_property(GLOBAL PROPERTY TV_NEEDS_PLATFORM_${name} ${needs_platform})

  tv_make_view(${TV_VIEWS}/${name} ${visible})
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PRIVATE ${TV_VIEWS}/${name})
  target_link_libraries(${name} PUBLIC ${L_USES})
  if(L_PLATFORM)
    # Resolved for the program (or check) being linked: its platform layer.
    target_link_libraries(${name} INTERFACE "$<TARGET_PROPERTY:TV_PLATFORM_LAYER>")
  endif()
endfunction()

function(tv_program name)
  cmake_parse_arguments(P "" "ENTRY;PLATFORM" "" ${ARGN})
  get_property(driver_folders GLOBAL PROPERTY TV_FOLDERS_tv_driver)
  get_property(platform_folders GLOBAL PROPERTY TV_FOLDERS_${P_PLATFORM})
  set(visible ${driver_folders} ${platform_folders})
  list(REMOVE_DUPLICATES visible)
  tv_make_view(${TV_VIEWS}/${name} ${visible})
  add_executable(${name} ${P_ENTRY})
  target_include_directories(${name} PRIVATE ${TV_VIEWS}/${name})
  target_link_libraries(${name} PRIVATE tv_driver ${P_PLATFORM})
  set_property(TARGET ${name} PROPERTY TV_PLATFORM_LAYER ${P_PLATFORM})
endfunction()

function(tv_layer_checks)
  foreach(layer ${ARGN})
    get_property(uses GLOBAL PROPERTY TV_USES_${layer})
    get_property(needs_platform GLOBAL PROPERTY TV_NEEDS_PLATFORM_${layer})
    set(platforms none)
    if(needs_platform)
      set(platforms tv_windows tv_dos)
    endif()
    foreach(platform ${platforms})
      if((layer STREQUAL "tv_windows" OR layer STREQUAL "tv_dos") AND NOT layer STREQUAL platform)
        continue()
      endif()
      set(check layer_check_${layer}_${platform})
      add_executable(${check} ${CMAKE_SOURCE_DIR}/cmake/layer_check_main.cpp)
      add_dependencies(${check} ${layer})
      target_link_libraries(${check} PRIVATE
        -Wl,--whole-archive $<TARGET_FILE:${layer}> -Wl,--no-whole-archive ${uses})
      if(needs_platform)
        target_link_libraries(${check} PRIVATE ${platform})
        set_property(TARGET ${check} PROPERTY TV_PLATFORM_LAYER ${platform})
      endif()
    endforeach()
  endforeach()
endfunction()

# A test or benchmark program: it sees the whole tree and links every layer of
# the program whose platform layer is given.
function(tv_link_like_program target platform)
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(${target} PRIVATE tv_driver ${platform})
  set_property(TARGET ${target} PROPERTY TV_PLATFORM_LAYER ${platform})
endfunction()
