set(QBX_SEAM_SOURCES src/settings/options.cpp src/shell/handles.cpp)
