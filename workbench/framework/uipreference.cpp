/*
 * Defines the colour object's run-time class and single instance.
 */
#include "workbench/framework/uipreference.h"

IMPLEMENT_DYNAMIC(CUIPreference, CObject)

const CUIPreference* CUIPreference::GetUIPreference() {
  // Concurrent first calls still construct it once.
  static const CUIPreference preference;
  return &preference;
}
