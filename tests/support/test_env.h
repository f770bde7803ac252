// Shared test helpers.
#pragma once
#include <QString>
