// TouchObjectKinds: the default factory makes the four ball families.
#include "stage/TouchObjectKinds.h"

#include "stage/MObjectBasic.h"
#include "stage/MStage.h"

TouchObjectKinds::ObjectPtr TouchObjectKinds::create(MStage& stage, int type, int shapecode, cpVect center) {
  if (shapecode < 0 || shapecode > 3) return nullptr;
  return MObjectBasic::make(&stage, shapecode, type, center, stage.physic_transform_ratio);
}
