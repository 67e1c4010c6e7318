// Built-ins of numbers, bits and number formatting: what other code needs of them.
#pragma once

#include <QString>

#include <functional>

class Value;

// The random source of RAND: a uniform draw from [0, 1). By default one generator of the process, seeded once
// from the clock on first use; tests install a source of their own so that runs repeat. An empty function
// restores the default generator.
void SetScriptRandomSource(std::function<double()> source);

// The picture formatting of TRANSFORM: a number through its picture ("9,999.99", "*" for an overflow), any other
// value as its text (a date "dd.mm.yyyy", a logical value "True"/"False", empty and null values "").
QString TransformPicture(const Value& value, const QString& picture);
