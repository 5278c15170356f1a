#pragma once
// The controls' setter rule: a value equal to the current one does nothing; another is stored.

// Stores `value` in `field` when it differs; true when it did, so the caller repaints.
template <typename T, typename U>
bool AssignIfChanged(T& field, const U& value)
{
    if (field == value)
        return false;
    field = value;
    return true;
}
