# The parameter file and the pipeline through the external tools.
target_sources(marlune_core PRIVATE
    encoderpipeline.cpp encoderpipeline.h
    leadingnumber.h
    parfile.cpp parfile.h)
