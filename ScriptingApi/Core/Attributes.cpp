// The managed metadata of the classes of Attributes.h, compiled once here rather
// than in every source that includes the header.
#include "ScriptingApi/Core/Attributes.h"

// Each class the header declares with QUARN_CLASS has one line here, so a class added there needs
// its own. The names are fully qualified because these lines stand outside the namespaces.
QUARN_DEFINE(OmbraEngine::SerializeField);
QUARN_DEFINE(OmbraEngine::SerializePrivateVariables);
QUARN_DEFINE(OmbraEngine::PreferBinarySerialization);
QUARN_DEFINE(OmbraEngine::AssemblyIsEditorAssembly);
QUARN_DEFINE(OmbraEngine::HideInInspector);
QUARN_DEFINE(OmbraEngine::DefaultExecutionOrder);
QUARN_DEFINE(OmbraEngine::ContextMenu);
QUARN_DEFINE(OmbraEngine::ParameterDefaultAttribute);
QUARN_DEFINE(OmbraEngine::DocsExclusionAttribute);
QUARN_DEFINE(OmbraEngine::NativeClassNameAttribute);
QUARN_DEFINE(OmbraEngine::StructAlignAttribute);
// The base class gets its own definition besides ValueRangeAttribute, which derives from it.
QUARN_DEFINE(OmbraEngine::InspectorAttribute);
QUARN_DEFINE(OmbraEngine::ValueRangeAttribute);
// Not to be confused with RequiredComponentsAttribute below: this one holds a single type, the
// other up to three.
QUARN_DEFINE(OmbraEngine::RequiredComponentAttribute);
QUARN_DEFINE(OmbraEngine::DisallowMultipleInclusionAttribute);
QUARN_DEFINE(OmbraEngine::RequiredComponentsAttribute);
QUARN_DEFINE(OmbraEngine::EditorScriptAttribute);
QUARN_DEFINE(OmbraEngine::ThreadAndSerializationSafeAttribute);
QUARN_DEFINE(OmbraEngine::WritableAttribute);
QUARN_DEFINE(OmbraEngine::NativeCallAttribute);
// Its enum TypeInferenceRules has no line here, as the header registers it with QUARN_ENUM.
QUARN_DEFINE(OmbraEngine::TypeInferenceRuleAttribute);
QUARN_DEFINE(OmbraEngine::Scripting::UsedByNativeCodeAttribute);
QUARN_DEFINE(OmbraEngine::Scripting::RequiredByNativeCodeAttribute);
QUARN_DEFINE(OmbraEngine::Serialization::FormerlySerializedAsAttribute);
// The header generates these seven markers with a macro it undefines afterwards, so each is listed
// by name here.
QUARN_DEFINE(OmbraEngine::Collections::DeallocateOnJobCompletionAttribute);
QUARN_DEFINE(OmbraEngine::Collections::NativeContainerAttribute);
QUARN_DEFINE(OmbraEngine::Collections::NativeContainerSupportsAtomicWriteAttribute);
QUARN_DEFINE(OmbraEngine::Collections::NativeContainerSupportsMinMaxWriteRestrictionAttribute);
QUARN_DEFINE(OmbraEngine::Collections::ReadOnlyAttribute);
QUARN_DEFINE(OmbraEngine::Collections::ReadWriteAttribute);
QUARN_DEFINE(OmbraEngine::Collections::WriteOnlyAttribute);
