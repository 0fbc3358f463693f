// MGridLine: position rule: a horizontal line spans the stage (centre x 512,
// or 912 on 812-point-wide screens), a vertical one spans its height (centre y 384).
#include "stage/world/MGridLine.h"

#include "stage/world/MStage.h"

MGridLine::MGridLine(MStage* stage, int axis) : stage_(stage), axis_(axis) {
  const StageShellServices& shell = stage_->shell();
  if (axis_ != 0)
    bounds_ = cpBBNew(0, -10, shell.isiPhoneX() ? 812.0 / shell.stageratio() : 1024.0, -10 + 1);
  else
    bounds_ = cpBBNew(-10, 0, -10 + 1, 768);
  updatepos(pos_);
}

void MGridLine::setAxis(int a) {
  if (a == axis_) return;
  axis_ = a;
  stage_->notegridchange();
}

void MGridLine::setalpha(float a) {
  if (a == alpha_) return;
  alpha_ = a;
  stage_->notegridchange();
}

void MGridLine::updatepos(cpVect p) {
  const cpVect pos = axis_ != 0 ? cpv(stage_->shell().isiPhoneX() ? 912 : 512, p.y) : cpv(p.x, 384);
  if (pos.x == pos_.x && pos.y == pos_.y) return;
  pos_ = pos;
  stage_->notegridchange();
}
