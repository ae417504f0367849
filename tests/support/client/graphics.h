// The client's drawing resources, made once a run as start-up makes them:
// the program's resources, the "Six By Ten" font file, fonts, colours and
// pictures. For tests that link the client.
#pragma once

namespace qbxtest {

void loadClientGraphics();

}  // namespace qbxtest
