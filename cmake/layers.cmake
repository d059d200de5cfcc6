# The layer table: each library, the folders (or single files) whose code it holds, and the
# libraries right below it. A file includes headers of its own library and of the libraries
# below it, nothing else; a WIDGET_FREE library includes no header of Qt Widgets, GUI, Print
# Support or Multimedia; a WINDOWS library (windows, pages and their kit) holds no SQL statement
# text and runs none: it reaches the database through the stores. cmake/check_layers.cmake checks
# every file against this table before any library builds. A file belongs to the library of its
# longest matching folder.
function(buffetpos_layer library)
  cmake_parse_arguments(PARSE_ARGV 1 arg "WIDGET_FREE;WINDOWS" "" "FOLDERS;BELOW")
  set_property(GLOBAL APPEND PROPERTY BUFFETPOS_LAYERS ${library})
  set_property(GLOBAL PROPERTY BUFFETPOS_LAYER_${library}_BELOW ${arg_BELOW})
  set_property(GLOBAL PROPERTY BUFFETPOS_LAYER_${library}_WIDGET_FREE ${arg_WIDGET_FREE})
  set_property(GLOBAL PROPERTY BUFFETPOS_LAYER_${library}_WINDOWS ${arg_WINDOWS})
  foreach(folder IN LISTS arg_FOLDERS)
    set_property(GLOBAL APPEND PROPERTY BUFFETPOS_LAYER_FOLDERS ${folder})
    set_property(GLOBAL PROPERTY BUFFETPOS_LAYER_OF_${folder} ${library})
  endforeach()
endfunction()

# Headers included by file name alone are looked for in these folders (their libraries' include
# folders), after the including file's own folder and the source root.
set(BUFFETPOS_BY_NAME_FOLDERS core/shared platform updater)

buffetpos_layer(buffetpos_shared WIDGET_FREE FOLDERS core/shared)
buffetpos_layer(buffetpos_platform WIDGET_FREE FOLDERS platform)
buffetpos_layer(buffetpos_devices FOLDERS platform/devices BELOW buffetpos_platform)
buffetpos_layer(buffetpos_data WIDGET_FREE FOLDERS core/database core/state core/resources
  BELOW buffetpos_shared buffetpos_platform)
buffetpos_layer(buffetpos_frontdesk_stores WIDGET_FREE FOLDERS frontdesk/stores frontdesk/receipt
  BELOW buffetpos_data)
buffetpos_layer(buffetpos_backoffice_stores WIDGET_FREE FOLDERS backoffice/stores backoffice/excel
  BELOW buffetpos_frontdesk_stores)
buffetpos_layer(buffetpos_kit WINDOWS FOLDERS core/kit BELOW buffetpos_data)
buffetpos_layer(buffetpos_shell WINDOWS FOLDERS core/shell BELOW buffetpos_kit)
buffetpos_layer(buffetpos_frontdesk WINDOWS FOLDERS frontdesk BELOW buffetpos_frontdesk_stores buffetpos_shell)
buffetpos_layer(buffetpos_backoffice WINDOWS FOLDERS backoffice BELOW buffetpos_backoffice_stores buffetpos_frontdesk)
buffetpos_layer(buffetpos_updater FOLDERS updater BELOW buffetpos_shared buffetpos_platform)
buffetpos_layer(buffetpos_program WINDOWS FOLDERS app BELOW buffetpos_backoffice)
buffetpos_layer(buffetpos WINDOWS FOLDERS app/buffetpos_main.cpp BELOW buffetpos_program)
buffetpos_layer(rfcard WIDGET_FREE FOLDERS app/rfcard_main.cpp BELOW buffetpos_data)
