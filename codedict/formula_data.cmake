# The formula file of the tax-formula dictionary: authored readable, enciphered into the
# sub-application's Configs folder with the installation's file key.
qwt_encrypt_data(AppModules/RAZERO/Configs/JSGSConfig.dat SOURCE ${CMAKE_SOURCE_DIR}/data/src/JSGSConfig.xml)
