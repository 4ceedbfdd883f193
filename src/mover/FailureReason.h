#pragma once

#include <string>
#include <system_error>

#include "mover/MoveOutcome.h"

// Why a move failed, as the event after its Warning says it: the system's error text and the
// step, "No space left on device (writing the copy)"; where the system gave no error, what the
// mover saw instead.
std::string FailureReason(const MoveFailure& failure);

// Why a folder could not be used, "No such file or directory (opening the folder)", or read,
// with step "reading the folder".
std::string FolderReason(const std::error_code& error, const char* step = "opening the folder");

// Whether the failure says the destination's file system is full, for this user or for all, so
// that every other file would fail the same way.
bool DestinationFull(const MoveFailure& failure);
