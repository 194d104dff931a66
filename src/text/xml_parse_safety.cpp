// SPDX-License-Identifier: Apache-2.0
#include "text/xml_parse_safety.h"

#include <xercesc/dom/DOMLSResourceResolver.hpp>
#include <xercesc/sax/EntityResolver.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/RuntimeException.hpp>
#include <xercesc/util/XMLUni.hpp>

namespace emrclient {

using namespace xercesc;

namespace {

// Refuses every external resource. A resolver that returns null asks for Xerces-C's default
// resolution, so these fail the way the parser itself fails a resource it may not open: the
// parse ends there with a fatal error, as it does when default resolution is disabled.
[[noreturn]] void Refuse(const XMLCh* systemId) {
    ThrowXMLwithMemMgr1(RuntimeException, XMLExcepts::Gen_CouldNotOpenExtEntity, systemId,
                        XMLPlatformUtils::fgMemoryManager);
}

class RefuseAllResources final : public DOMLSResourceResolver {
  public:
    DOMLSInput* resolveResource(const XMLCh*, const XMLCh*, const XMLCh*, const XMLCh* systemId,
                                const XMLCh*) override {
        Refuse(systemId);
    }
};

class RefuseAllEntities final : public EntityResolver {
  public:
    InputSource* resolveEntity(const XMLCh*, const XMLCh* systemId) override { Refuse(systemId); }
};

RefuseAllResources refuseAllResources;
RefuseAllEntities refuseAllEntities;

}  // namespace

void LimitEntityExpansion(SecurityManager& securityManager) {
    securityManager.setEntityExpansionLimit(settings::kEntityExpansionLimit);
}

void MakeSafe(DOMConfiguration& config, SecurityManager& securityManager, bool resolverAlone) {
    config.setParameter(XMLUni::fgXercesLoadExternalDTD, resolverAlone);
    config.setParameter(XMLUni::fgXercesDisableDefaultEntityResolution, !resolverAlone);
    config.setParameter(XMLUni::fgXercesLoadSchema, false);
    config.setParameter(XMLUni::fgXercesSecurityManager, &securityManager);
    config.setParameter(XMLUni::fgDOMResourceResolver,
                        static_cast<DOMLSResourceResolver*>(&refuseAllResources));
}

void MakeSafe(SAX2XMLReader& reader, SecurityManager& securityManager) {
    reader.setFeature(XMLUni::fgSAX2CoreNameSpaces, true);
    reader.setFeature(XMLUni::fgSAX2CoreNameSpacePrefixes, false);
    reader.setFeature(XMLUni::fgSAX2CoreValidation, false);
    reader.setFeature(XMLUni::fgXercesDynamic, false);
    reader.setFeature(XMLUni::fgXercesSchema, false);
    reader.setFeature(XMLUni::fgXercesLoadSchema, false);
    reader.setFeature(XMLUni::fgXercesLoadExternalDTD, false);
    reader.setFeature(XMLUni::fgXercesDisableDefaultEntityResolution, true);
    reader.setProperty(XMLUni::fgXercesSecurityManager, &securityManager);
    reader.setEntityResolver(&refuseAllEntities);
}

}  // namespace emrclient
