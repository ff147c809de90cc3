# `cmake --install BUILD --prefix PREFIX` lays the product out so that it runs
# from there: the programs in bin/, the plug-in together with the outside
# libraries it loads (it looks for them beside itself) in lib/kwvoucher/,
# where kwhost looks for the plug-in when none lies beside it, and the font
# configuration and the host's message catalogue in share/kwvoucher/, where
# the drawing layer finds its configuration above the module that draws.
install(TARGETS kwhost kwdemo brannokd RUNTIME DESTINATION bin)
install(TARGETS ZKPW31C Quillex Bitmora LIBRARY DESTINATION lib/kwvoucher)
install(FILES ${CMAKE_SOURCE_DIR}/fonts/kw-fonts.conf ${CMAKE_SOURCE_DIR}/host/messages/messages.txt
        DESTINATION share/kwvoucher)
