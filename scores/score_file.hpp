#pragma once
// The score-list file: twelve 260-byte records (comes with the score lists).
namespace scores {}
