# The plug-in library ZKPW31C.so: named like the host expects it (no "lib"
# prefix), exporting nothing but GetController. kw_plugin brings the plug-in's
# code and the component library whole (see src/CMakeLists.txt).
add_library(ZKPW31C SHARED ${CMAKE_CURRENT_LIST_DIR}/ZKPW31C.cpp)
set_target_properties(ZKPW31C PROPERTIES PREFIX "" SUFFIX ".so")
target_compile_definitions(ZKPW31C PRIVATE KW_PLUGIN_LIBRARY_MAIN)
target_link_libraries(ZKPW31C PRIVATE kw_plugin)
# The in-process application server ("Brannok.Class1" at address 127.0.0.1).
target_link_libraries(ZKPW31C PRIVATE kw_serverobject)
set(KW_PLUGIN_EXPORTS ${CMAKE_CURRENT_BINARY_DIR}/ZKPW31C.map)
file(WRITE ${KW_PLUGIN_EXPORTS} "{\n  global: GetController;\n  local: *;\n};\n")
target_link_options(ZKPW31C PRIVATE "LINKER:--version-script=${KW_PLUGIN_EXPORTS}" "LINKER:--no-undefined")
set_property(TARGET ZKPW31C APPEND PROPERTY LINK_DEPENDS ${KW_PLUGIN_EXPORTS})
