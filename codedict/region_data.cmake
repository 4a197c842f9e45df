# The exemption items by preference type: authored readable, enciphered into the
# sub-application's Configs folder with the installation's file key.
qwt_encrypt_data(AppModules/RAZERO/Configs/JMXXYH.dat SOURCE ${CMAKE_SOURCE_DIR}/data/src/region/JMXXYH.json)
