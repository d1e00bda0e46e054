# Command methods generated from a command table (scripts/codegen/gen_commands.py, run by Debian's python3).
#
# orvix_generate_commands(<target> TABLE <table.tsv> NAME <base name> CLASS <qualified class>
#                         ENUM_TEXT <function> ENUM_LOOKUP <function> HELPERS <namespace>
#                         INCLUDES <header>...)
#
# Writes, under ${ORVIX_GEN_DIR}/<folder of the table>/:
#   <NAME>.decl.inc       the declarations, for an #include inside the class body
#   <NAME>.cpp            the definitions, added as a source of <target>
#   <NAME>.roundtrip.inc  set-then-query cases for a simulator round-trip test
# and the custom target <target>_<NAME> that builds them (a test that includes the round-trip cases depends
# on it). Call it in the folder that defines <target>: the rule that writes the files belongs to that folder.
set(ORVIX_CODEGEN_COMMANDS "${CMAKE_CURRENT_LIST_DIR}/../scripts/codegen/gen_commands.py")
get_filename_component(ORVIX_CODEGEN_COMMANDS "${ORVIX_CODEGEN_COMMANDS}" ABSOLUTE)

function(orvix_generate_commands target)
  cmake_parse_arguments(A "" "TABLE;NAME;CLASS;ENUM_TEXT;ENUM_LOOKUP;HELPERS" "INCLUDES" ${ARGN})
  _orvix_check_args(orvix_generate_commands ${A_UNPARSED_ARGUMENTS})
  foreach(required TABLE NAME CLASS ENUM_TEXT ENUM_LOOKUP HELPERS)
    if(NOT A_${required})
      message(FATAL_ERROR "orvix_generate_commands(${target}): ${required} is missing")
    endif()
  endforeach()
  get_filename_component(table "${A_TABLE}" ABSOLUTE)
  get_filename_component(table_dir "${table}" DIRECTORY)
  file(RELATIVE_PATH rel "${PROJECT_SOURCE_DIR}" "${table_dir}")
  set(out "${ORVIX_GEN_DIR}/${rel}")
  set(decl "${out}/${A_NAME}.decl.inc")
  set(defs "${out}/${A_NAME}.cpp")
  set(roundtrip "${out}/${A_NAME}.roundtrip.inc")
  set(includes)
  foreach(h IN LISTS A_INCLUDES)
    list(APPEND includes --include "${h}")
  endforeach()
  add_custom_command(
    OUTPUT "${decl}" "${defs}" "${roundtrip}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${out}"
    COMMAND /usr/bin/python3 "${ORVIX_CODEGEN_COMMANDS}" --table "${table}" --class-name "${A_CLASS}"
            ${includes} --enum-text "${A_ENUM_TEXT}" --enum-lookup "${A_ENUM_LOOKUP}" --helpers "${A_HELPERS}"
            --decl "${decl}" --defs "${defs}" --roundtrip "${roundtrip}"
    DEPENDS "${table}" "${ORVIX_CODEGEN_COMMANDS}"
    COMMENT "Generating ${A_NAME} from ${rel}/${A_NAME}"
    VERBATIM)
  target_sources(${target} PRIVATE "${defs}" "${decl}")
  add_custom_target(${target}_${A_NAME} DEPENDS "${decl}" "${defs}" "${roundtrip}")
  add_dependencies(${target} ${target}_${A_NAME})
endfunction()
