# The run tree (scripts/build.sh run) compiles each target's sources in batches, one compiler run per
# batch (CMAKE_UNITY_BUILD): the Qt and standard headers every source includes are then read once per
# batch instead of once per source, which more than halves what a first start of the run command builds.
# A batch is one translation unit, so two sources of one target that define helpers of one name in unnamed
# namespaces (or bring clashing names in with using-directives) cannot share it: those below compile
# alone, each as its own unit, as in the other trees. A source added later that clashes in the run tree
# belongs here (the build names it).
function(orvix_keep_sources_apart)
  if(NOT CMAKE_UNITY_BUILD)
    return()
  endif()
  # target:source (relative to the top of the tree); a target alone is kept out of batching altogether.
  set(apart
    Recordschema
    Scpicore:app/scpi/MXRScpiComm.cpp Scpicore:app/scpi/PmCommands.cpp
    OrvixToolbar:app/shell/toolbar/ToolHost.cpp
    OrvixShell:app/shell/DeviceTree.cpp
    farglass_ui:remote/app/ViewerWidget.cpp farglass_ui:remote/app/panel/ModifyDialog.cpp
    pmtabulon_ui:views/PMTabulon/TrendCfgList.cpp pmtabulon_ui:views/PMTabulon/TrendReport.cpp
    views_report tabulon_qw75_ui
    compat_office:compat/office/Charts.cpp compat_office:compat/office/Tables.cpp
    compat_bizchart:compat/ui/bizchart/ChartDrawing.cpp
    devprop_ui:devprop/analyser/CQWDevWnd.cpp devprop_ui:devprop/recorder/CproperWnd.cpp
    devprop_ui:devprop/sheets/CIntegDlg.cpp devprop_ui:devprop/sheets/CWiringDlg.cpp
    remote_core:remote/core/ConnectionFile.cpp remote_core:remote/core/LumenDecoders.cpp
    remote_core:remote/core/ZlibDecoders.cpp remote_core:remote/core/UpdateReader.cpp
    Recordfiles:app/record/RecordParser.cpp
    roundel_core:terminal/Roundel/CycTexts.cpp
    PMTabuloncore:views/PMTabulon/core/PmFrameTable.cpp
    glimmer33_ui:views/iec61000_3_3/DataListPane.cpp glimmer33_ui:views/iec61000_3_3/FlickerReport.cpp
    qwsim_core:sim/recorder/HistoryWriter.cpp
    terminal_framework:terminal/MenuNode.cpp
    terminal_glgraph:terminal/glgraph/WaveGraphGL.cpp
    settlekeeper_ui:tools/Settlekeeper/pages/FilterPage.cpp settlekeeper_ui:tools/Settlekeeper/pages/HarmonicPage.cpp
    settlekeeper_ui:tools/Settlekeeper/pages/RangePage.cpp settlekeeper_ui:tools/Settlekeeper/pages/ScalingPage.cpp
    overtonia_ui:views/Overtonia/SummaryResult.cpp
    gaugepane_core:views/gaugepane/core/MeasureLogic.cpp gaugepane_core:views/gaugepane/core/StandbyReport.cpp
    gridwarden_core:views/gridwarden/core/AsymmetryDataProcess.cpp
    gridwarden_curve:views/gridwarden/curve/CharacterCurveReportView.cpp
    liftgauge_ui:views/liftgauge/LiftExport.cpp liftgauge_ui:views/liftgauge/LiftSetup.cpp)
  foreach(entry IN LISTS apart)
    string(REPLACE ":" ";" parts "${entry}")
    list(GET parts 0 target)
    if(NOT TARGET ${target})
      continue()
    endif()
    list(LENGTH parts count)
    if(count EQUAL 1)
      set_property(TARGET ${target} PROPERTY UNITY_BUILD OFF)
    else()
      list(GET parts 1 source)
      set_source_files_properties("${PROJECT_SOURCE_DIR}/${source}" TARGET_DIRECTORY ${target}
                                  PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
  endforeach()
endfunction()
