# Every .cpp under a folder belongs to that folder's library; adding a file needs no edit here.
function(quilmar_glob_sources out dir)
  file(GLOB_RECURSE found CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp)
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# Sources compiled on their own in a unity build, because a name in their anonymous
# namespace is also used by another file of their folder (QUILMAR_UNITY). Paths relative
# to the calling folder; call it where the files' target is made.
function(quilmar_unity_alone)
  set_source_files_properties(${ARGN} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()

# Precompiled headers: the Qt and standard headers nearly every file of a layer includes.
# They cut the build on small machines by parsing those headers once per target.
set(QUILMAR_PCH_CORE <QString> <QStringList> <QHash> <QFile> <QFileInfo> <QDir> <functional>
    <memory> <optional> <string> <vector> <map>)
set(QUILMAR_PCH_GUI ${QUILMAR_PCH_CORE} <QApplication> <QPainter> <QWidget> <QDialog> <QLabel>
    <QPushButton> <QMenu>)
set(QUILMAR_PCH_TEST <gtest/gtest.h> <gmock/gmock.h>)
# kind: core, gui, test (core and GoogleTest) or gui-test. A header is compiled once per
# kind: the subsystem libraries reuse the runtime's, the test folders the test support's.
function(quilmar_pch target kind)
  if(kind STREQUAL "gui")
    target_precompile_headers(${target} PRIVATE ${QUILMAR_PCH_GUI})
  elseif(kind STREQUAL "test")
    target_precompile_headers(${target} PRIVATE ${QUILMAR_PCH_CORE} ${QUILMAR_PCH_TEST})
  elseif(kind STREQUAL "gui-test")
    target_precompile_headers(${target} PRIVATE ${QUILMAR_PCH_GUI} ${QUILMAR_PCH_TEST})
  else()
    target_precompile_headers(${target} PRIVATE ${QUILMAR_PCH_CORE})
  endif()
endfunction()

# One static library per subsystem folder that holds sources, each linked to the one before
# it (the first to `base`), reusing base's precompiled header; `all` is an interface target
# over the last, so it brings every subsystem in link order.
function(quilmar_subsystem_libraries all base)
  set(previous ${base})
  foreach(dir IN LISTS ARGN)
    quilmar_glob_sources(dir_sources ${dir})
    if(NOT dir_sources)
      continue()
    endif()
    add_library(quilmar_${dir} STATIC ${dir_sources})
    target_link_libraries(quilmar_${dir} PUBLIC ${previous})
    target_precompile_headers(quilmar_${dir} REUSE_FROM ${base})
    set(previous quilmar_${dir})
  endforeach()
  add_library(${all} INTERFACE)
  target_link_libraries(${all} INTERFACE ${previous})
endfunction()
