# Builds everything with sanitizers when SPLITMERGE_SANITIZE is on.
