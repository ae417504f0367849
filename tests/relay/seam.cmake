# The relay tests drive elxsim from the outside; of the sources they need
# only the scripted player that talks to it over TCP.
set(QBX_SEAM_SOURCES tools/elxsim/player.cpp)
