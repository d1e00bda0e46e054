# The data recorder's connection object MXRScpiComm: the single-command methods are generated from
# RecorderCommands.tsv, the others are written by hand; the derived-value calculator beside it. Included by
# the folder that defines Scpicore.
target_sources(Scpicore PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/../MxrArgTables.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../MXRScpiComm.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../MXRDataCalculator.cpp)
orvix_generate_commands(Scpicore
  TABLE ${CMAKE_CURRENT_LIST_DIR}/RecorderCommands.tsv
  NAME RecorderCommands
  CLASS MXRScpiComm
  INCLUDES app/scpi/MXRScpiComm.h app/scpi/MxrArgTables.h app/scpi/QwCommandText.h base/StringFunctions.h
  ENUM_TEXT SCPI_COMM::MxrEnumToText
  ENUM_LOOKUP SCPI_COMM::MxrTextToEnum
  HELPERS SCPI_COMM::commandtext)
