# The relay tests drive elxsim from the outside, with the scripted player that
# talks to it over TCP; the relay phase itself also runs in-process on a clock
# the test sets.
set(QBX_SEAM_SOURCES tools/elxsim/player.cpp
    tools/elxsim/host.cpp tools/elxsim/relay.cpp tools/elxsim/arena.cpp tools/elxsim/battle.cpp tools/elxsim/wire.cpp
    src/protocol/data.cpp src/protocol/bitstrm.cpp)
