// Handlers of every incoming packet type. Each reads its body from `packet`.
#pragma once
#include <cstdint>

// Galactic updates.
void HandleGShip();
void HandleGPlanetDelta();
void HandleGplanet();
// Tactical updates.
void HandleShip();
void HandlePlanet();
void HandleTorp();
void HandleExp();
void HandleLine();
void HandleBegin();
void HandleEnd();
void HandleEnemyTorp();
void HandleFriendTorp();
void HandlePlasmaTorp();
// Status, text and control.
void HandleMsg();
void HandleWarning();
void HandlePlayerList();
void HandleStatus();
void HandleAck();
void HandleDead();
void HandleDeadPlayer();
void HandleEntry();
void HandleQuit();
