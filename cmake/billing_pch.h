// Precompiled header of every target: the standard library and Qt.
#pragma once
#ifdef __cplusplus
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <QtCore>
#include <QtGui>
#include <QtWidgets>
#endif
