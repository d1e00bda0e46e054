# The analyser command methods of SCPI_COMM::QWSCPIComm: the single-command methods are generated from
# AnalyserCommands.tsv, the methods that break its patterns are written by hand. Included by the folder
# that defines Scpicore (the rule that writes generated files belongs to the target's folder).
target_sources(Scpicore PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/../QwCommandText.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../QwCommandsInput.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../QwCommandsSystem.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../QwCommandsRun.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../QwCommandsStore.cpp)
orvix_generate_commands(Scpicore
  TABLE ${CMAKE_CURRENT_LIST_DIR}/AnalyserCommands.tsv
  NAME AnalyserCommands
  CLASS SCPI_COMM::QWSCPIComm
  INCLUDES app/scpi/QWSCPIComm.h app/scpi/ScpiArgTables.h app/scpi/ScpiText.h base/StringFunctions.h
  ENUM_TEXT ScpiEnumToText
  ENUM_LOOKUP ScpiTextToEnum
  HELPERS commandtext)
