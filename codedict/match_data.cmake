# The mobile app's download addresses: authored readable, enciphered into the sub-application's
# Configs folder with the installation's file key.
qwt_encrypt_data(AppModules/RAZERO/Configs/AppDownLoad.dat SOURCE ${CMAKE_SOURCE_DIR}/data/src/match/AppDownLoad.json)
