#pragma once
// Starting and ending the game on top of the app loop: content, saved data,
// analytics back ends and the first scene.

#include <string>

#include "engine/platform/app.h"

namespace game {

// Registers the shell's own components (MainScript, MainUI, LoadScreen, HubScript).
void RegisterShellTypes();

// Registers every component and asset type the game's scenes can name: the
// engine's, then each folder's through its one registration function.
void RegisterGameTypes();

// Opens the data folder's store and outboxes, installs the content and loads the
// shell (or, for a stand-alone --scene, that scene alone). False with `error` set
// when the game cannot start.
bool StartGame(const engine::AppArgs& args, std::string& error);

// Closes what StartGame opened: a level end still open is committed, changes waiting in
// memory get a last attempt and the analytics events still waiting are written.
void FinishGame();

// What the player should hear about the save as the game started (it was damaged and set
// aside, or empty); empty when it opened normally or no game runs.
const std::string& SaveOpenNote();

}  // namespace game
