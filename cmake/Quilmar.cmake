# Every .cpp under a folder belongs to that folder's library; adding a file needs no edit here.
function(quilmar_glob_sources out dir)
  file(GLOB_RECURSE found CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp)
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# Precompiled headers: the Qt and standard headers nearly every file of a layer includes.
# They cut the build on small machines by parsing those headers once per target.
set(QUILMAR_PCH_CORE <QString> <QStringList> <QHash> <QFile> <QFileInfo> <QDir> <functional>
    <memory> <optional> <string> <vector> <map>)
set(QUILMAR_PCH_GUI ${QUILMAR_PCH_CORE} <QApplication> <QPainter> <QWidget> <QDialog> <QLabel>
    <QPushButton> <QMenu>)
function(quilmar_pch target kind)
  if(kind STREQUAL "gui")
    target_precompile_headers(${target} PRIVATE ${QUILMAR_PCH_GUI})
  else()
    target_precompile_headers(${target} PRIVATE ${QUILMAR_PCH_CORE})
  endif()
endfunction()
