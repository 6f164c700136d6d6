#pragma once
// A small screen that shows this app's record from the app-details service and runs the
// update check at its start (the "About" panel of the main menu).
#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/scene_object.h"
#include "engine/ui/text.h"
#include "game/menus/APIScripts/api_helper.h"

namespace game {

class GUIDataViewer : public engine::Component {
 public:
  engine::Ref<engine::Text> AppDetailsValues;
  engine::Ref<engine::Text> Result;
  engine::Ref<engine::SceneObject> UpdatePanel;

  static void describe(engine::TypeBuilder<GUIDataViewer>& t) {
    t.field("AppDetailsValues", &GUIDataViewer::AppDetailsValues)
        .field("Result", &GUIDataViewer::Result)
        .field("UpdatePanel", &GUIDataViewer::UpdatePanel)
        .method("GetData", &GUIDataViewer::GetData)
        .method("UpdateNow", &GUIDataViewer::UpdateNow)
        .method("NoUpdate", &GUIDataViewer::NoUpdate);
  }

  void onStart() override;
  engine::Sequence GetData();
  void UpdateNow();
  void NoUpdate();

 private:
  engine::Sequence checkForUpdate();
  void show(engine::Ref<engine::Text>& label, const std::string& text);
  // Whether the fetch brought a record; a reply of none says so on the panel.
  bool received(const ApiHelper::Fetch& fetch);
};

}  // namespace game
