# The displays' folders under host/, one list for the build (host/) and for
# the check of layers (CheckLayers.cmake): each folder adds its sources to
# pc_host, and may include what every display shares and nothing of
# another display's folder. A new display is its folder, its name here and
# its row in the table of displays (host/displays.cpp).
set(LOADERS_DISPLAYS browser none terminal window)
