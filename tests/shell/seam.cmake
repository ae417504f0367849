# Start-up and the state machine against recording doubles of the modules
# they drive, so the tests can check what runs and in which order.
set(QBX_SEAM_SOURCES
  src/shell/state.cpp src/shell/timer.cpp src/shell/quillbex.cpp src/shell/handles.cpp
  src/settings/options.cpp src/views/misc.cpp
  resources/resources.cpp resources/menu.cpp resources/dialogs.cpp
  ${QBX_XBM_TABLE})
