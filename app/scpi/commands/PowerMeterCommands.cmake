# The power-meter command methods of SCPI_COMM::PMScpiComm: the single-command methods are generated from
# PowerMeterCommands.tsv, the others are written by hand. Included by the folder that defines Scpicore.
target_sources(Scpicore PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/../PmArgTables.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../PmMeasureData.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../PMScpiComm.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../PmCommands.cpp)
orvix_generate_commands(Scpicore
  TABLE ${CMAKE_CURRENT_LIST_DIR}/PowerMeterCommands.tsv
  NAME PowerMeterCommands
  CLASS SCPI_COMM::PMScpiComm
  INCLUDES app/scpi/PMScpiComm.h app/scpi/PmArgTables.h app/scpi/QwCommandText.h base/StringFunctions.h
  ENUM_TEXT PmEnumToText
  ENUM_LOOKUP PmTextToEnum
  HELPERS commandtext)
